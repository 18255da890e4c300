// stb_image's one definition for the PNG reader: the cross build has only its header.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
