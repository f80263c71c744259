// The simulated host's stand-in for the game's image: one section of zeros
// that is readable, writable and executable, put by the linker script right
// after the headers (0x401000 up to 0xb80000). Every data location and
// function address of the game falls inside it, so the module finds them in
// the main executable's image just as in the game. The "b" flag makes it
// uninitialised data: the zeros take no room in the file.
asm(".section .host,\"bwx\"\n"
    "\t.globl _hostImage\n"
    "_hostImage:\n"
    "\t.space 0x77f000\n"
    "\t.text\n");
