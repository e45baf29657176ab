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
   its float wrappers, which are written with hexadecimal constants; the
   ones below compute the same with decimal ones) */
#define FUNC_NAME(x) (safe_##x)
#include "safe_math.h"
#undef FUNC_NAME

#define FLT_MAX 3.40282347e+38F
#define DBL_MAX 1.7976931348623157e+308
/* powers of two the wrappers scale by */
#define P2M100F 7.888609052210118e-31F
#define P2M28F 3.725290298461914e-09F
#define P2M49F 1.7763568394002505e-15F
#define P2P100F 1.2676506002282294e+30F
#define P2M100 7.888609052210118e-31
#define P2M924 7.051540530721991e-279
#define P2M974 6.26302612502804e-294
#define P2P100 1.2676506002282294e+30

static float csmith_fabsf(float x) { return x < 0 ? -x : x; }
static double csmith_fabs(double x) { return x < 0 ? -x : x; }

/* a result beyond half the type's range, or a division that would be,
   gives the first operand, as the generator's own wrappers do; T's
   wrappers scaled by the powers of two MULB (a product's second operand),
   DIVA (a quotient's first) and P2P100 (its second) */
#define SAFE_FLOATING(T, FABS, MAX, HALF, ONE, ZERO, P2M100, MULB, DIVA, P2P100) \
    static T safe_add_func_##T##_f_f(T a, T b) { return FABS(HALF * a + HALF * b) > HALF * MAX ? a : a + b; } \
    static T safe_sub_func_##T##_f_f(T a, T b) { return FABS(HALF * a - HALF * b) > HALF * MAX ? a : a - b; } \
    static T safe_mul_func_##T##_f_f(T a, T b) \
    { return FABS((P2M100 * a) * (MULB * b)) > P2M100 * (MULB * MAX) ? a : a * b; } \
    static T safe_div_func_##T##_f_f(T a, T b) \
    { return FABS(b) < ONE && (b == ZERO || FABS((DIVA * a) / (P2P100 * b)) > P2M100 * (DIVA * MAX)) ? a : a / b; }
SAFE_FLOATING(float, csmith_fabsf, FLT_MAX, 0.5f, 1.0f, 0.0f, P2M100F, P2M28F, P2M49F, P2P100F)
SAFE_FLOATING(double, csmith_fabs, DBL_MAX, 0.5, 1.0, 0.0, P2M100, P2M924, P2M974, P2P100)
#undef SAFE_FLOATING
static int32_t safe_convert_func_float_to_int32_t(float a)
{ return a <= INT32_MIN || a >= INT32_MAX ? INT32_MAX : (int32_t)a; }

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

/* a floating variable's bytes (the generator passes its address as it is),
   the most significant first, as the target stores them, on any host: a
   build for a host that stores the least significant byte first (the
   debugger comparison's gdb side) hashes what the target does */
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CSMITH_BYTE(i, n) ((n) - 1 - (i))
#else
#define CSMITH_BYTE(i, n) (i)
#endif
static void transparent_crc_bytes(void* ptr, int nbytes, char* vname, int flag)
{
    int i;
    for (i = 0; i < nbytes; i++)
        crc32_byte(((unsigned char*)ptr)[CSMITH_BYTE(i, nbytes)]);
    if (flag) printf("...checksum after hashing %s : %X\n", vname, crc32_context ^ 0xFFFFFFFFU);
}

static void platform_main_begin(void) {}

static void platform_main_end(uint32_t crc, int flag)
{
    checksum = crc;
    if (flag) printf("checksum = %X\n", crc);
}

#endif
