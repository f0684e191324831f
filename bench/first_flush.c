// Preloaded into a window program (LD_PRELOAD), records when the program first sends window
// contents to the X server: the first image put or copy area through libxcb, which is how the Qt
// xcb backing store flushes a painted window. The CLOCK_MONOTONIC time of that first call, in
// nanoseconds, goes to the file named by FIRST_FLUSH_FILE; the calls are then passed on untouched.
// The same measure for every program, with no hook inside any of them.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct {
    unsigned int sequence;
} cookie_t;

static atomic_int recorded;

static void Record(void) {
    if (atomic_exchange(&recorded, 1) != 0) {
        return;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* name = getenv("FIRST_FLUSH_FILE");
    if (name == NULL) {
        return;
    }
    FILE* file = fopen(name, "w");
    if (file != NULL) {
        fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        fclose(file);
    }
}

#define PASS_ON(name, params, args)                     \
    cookie_t name params {                              \
        Record();                                       \
        static cookie_t(*next) params;                  \
        if (next == NULL) {                             \
            *(void**)(&next) = dlsym(RTLD_NEXT, #name); \
        }                                               \
        return next args;                               \
    }

#define PUT_IMAGE_PARAMS                                                                       \
    (void* c, uint8_t format, uint32_t drawable, uint32_t gc, uint16_t width, uint16_t height, \
     int16_t x, int16_t y, uint8_t pad, uint8_t depth, uint32_t length, const uint8_t* data)
#define PUT_IMAGE_ARGS (c, format, drawable, gc, width, height, x, y, pad, depth, length, data)
PASS_ON(xcb_put_image, PUT_IMAGE_PARAMS, PUT_IMAGE_ARGS)
PASS_ON(xcb_put_image_checked, PUT_IMAGE_PARAMS, PUT_IMAGE_ARGS)

#define SHM_PUT_PARAMS                                                                   \
    (void* c, uint32_t drawable, uint32_t gc, uint16_t totalWidth, uint16_t totalHeight, \
     uint16_t srcX, uint16_t srcY, uint16_t srcWidth, uint16_t srcHeight, int16_t dstX,  \
     int16_t dstY, uint8_t depth, uint8_t format, uint8_t sendEvent, uint32_t segment,   \
     uint32_t offset)
#define SHM_PUT_ARGS                                                                               \
    (c, drawable, gc, totalWidth, totalHeight, srcX, srcY, srcWidth, srcHeight, dstX, dstY, depth, \
     format, sendEvent, segment, offset)
PASS_ON(xcb_shm_put_image, SHM_PUT_PARAMS, SHM_PUT_ARGS)
PASS_ON(xcb_shm_put_image_checked, SHM_PUT_PARAMS, SHM_PUT_ARGS)

#define COPY_AREA_PARAMS                                                                         \
    (void* c, uint32_t src, uint32_t dst, uint32_t gc, int16_t srcX, int16_t srcY, int16_t dstX, \
     int16_t dstY, uint16_t width, uint16_t height)
#define COPY_AREA_ARGS (c, src, dst, gc, srcX, srcY, dstX, dstY, width, height)
PASS_ON(xcb_copy_area, COPY_AREA_PARAMS, COPY_AREA_ARGS)
PASS_ON(xcb_copy_area_checked, COPY_AREA_PARAMS, COPY_AREA_ARGS)
