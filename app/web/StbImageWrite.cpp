// The browser build has no system stb library to link: the PNG writer of the
// screenshots is compiled here.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
