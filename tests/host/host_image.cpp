// The simulated host's stand-in for the game's image: one section of zeros
// that is readable, writable and executable, put by the linker script right
// after the headers (0x401000 up to 0xb80000). Every data location and
// function address of the game falls inside it, so the module finds them in
// the main executable's image just as in the game. The "b" flag makes it
// uninitialised data: the zeros take no room in the file. The symbol's
// assembler name has the C prefix of the target: "_" on i686, none on x86_64.
#define VELTRANE_STRING(text) #text
#define VELTRANE_SYMBOL(prefix, name) VELTRANE_STRING(prefix) #name
#define VELTRANE_HOST_IMAGE VELTRANE_SYMBOL(__USER_LABEL_PREFIX__, hostImage)

asm(".section .host,\"bwx\"\n"
    "\t.globl " VELTRANE_HOST_IMAGE "\n" VELTRANE_HOST_IMAGE ":\n"
    "\t.space 0x77f000\n"
    "\t.text\n");
