/* The run-time part of a random program of the program generator, for our
   compiler on the simulator and for the reference compiler alike: the
   fixed-size integer types of a 32-bit big-endian target, their limits,
   the generator's safe arithmetic (the integer part of its own
   safe_math.h) and the checksum. The checksum ends in `checksum`; on the
   simulator `vekrun -p checksum` prints it, on the reference a harness
   does. There is no C library on the simulator: printf is a stand-in the
   programs never reach (they print only the checksum, which goes to
   `checksum` instead). */
#ifndef RANDPROG_CSMITH_H
#define RANDPROG_CSMITH_H

typedef signed char int8_t;
typedef short int16_t;
typedef int int32_t;
typedef unsigned char uint8_t;
typedef unsigned short uint16_t;
typedef unsigned int uint32_t;

#define CHAR_BIT 8
#define INT_MAX 2147483647
#define INT8_MIN (-128)
#define INT8_MAX 127
#define INT16_MIN (-32768)
#define INT16_MAX 32767
#define INT32_MIN (-2147483647 - 1)
#define INT32_MAX 2147483647
#define UINT8_MAX 255
#define UINT16_MAX 65535
#define UINT32_MAX 4294967295U

#define NO_LONGLONG
#define STATIC static
#define UNDEFINED(v) (v)
#define LOG_INDEX
#define LOG_EXEC
#define INT_BIT (sizeof(int) * CHAR_BIT)
#define _CSMITH_BITFIELD(x) (((x) > INT_BIT) ? ((x) % INT_BIT) : (x))

#ifdef RANDPROG_SIM
static int printf(const char* format, ...) { return format != 0; }
#else
int printf(const char* format, ...);
#endif

/* the integer part of the generator's safe_math.h (compare.sh cuts off
   the float wrappers: the programs use no float) */
#define FUNC_NAME(x) (safe_##x)
#include "safe_math.h"
#undef FUNC_NAME

uint32_t checksum;
static uint32_t crc32_tab[256];
static uint32_t crc32_context = 0xFFFFFFFFUL;

static void crc32_gentab(void)
{
    uint32_t crc;
    int i, j;
    for (i = 0; i < 256; i++) {
        crc = i;
        for (j = 0; j < 8; j++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320UL : crc >> 1;
        crc32_tab[i] = crc;
    }
}

static void crc32_byte(uint8_t b)
{
    crc32_context = ((crc32_context >> 8) & 0x00FFFFFF) ^ crc32_tab[(crc32_context ^ b) & 0xFF];
}

static void transparent_crc(uint32_t val, char* vname, int flag)
{
    crc32_byte(val & 0xff);
    crc32_byte((val >> 8) & 0xff);
    crc32_byte((val >> 16) & 0xff);
    crc32_byte((val >> 24) & 0xff);
    if (flag) printf("...checksum after hashing %s : %X\n", vname, crc32_context ^ 0xFFFFFFFFU);
}

static void platform_main_begin(void) {}

static void platform_main_end(uint32_t crc, int flag)
{
    checksum = crc;
    if (flag) printf("checksum = %X\n", crc);
}

#endif
