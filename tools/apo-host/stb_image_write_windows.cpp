// stb_image_write's one definition: Debian's libstb provides it on Linux, the cross build has
// only its header.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
