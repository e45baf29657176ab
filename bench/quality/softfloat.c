/* Soft-float routines for the cross compiler's programs on the simulator
   (its own library's float routines use the floating-point unit, which the
   simulator's classic set does not have). IEEE single and double, round to
   nearest even, no exception flags. A float travels as its 32 bits, a
   double as its 64 bits in a register pair, as -msoft-float passes them. */
typedef unsigned int u32;
typedef unsigned long long u64;

/* An unpacked number: class 0 zero, 1 finite, 2 infinity, 3 NaN; a finite
   value is m / 2^62 * 2^e with bit 62 of m set (bit 0 also holds the
   sticky bits shifted out). */
struct num {
    int sign, cls, e;
    u64 m;
};

/* Splits the bits into sign, exponent and fraction fields, then normalizes. For the float 1.0
   (exponent field 127, fraction 0), the hidden bit is added at bit 23 and shifted 39 places to bit
   62, giving e = 0. */
static struct num unpack(u64 bits, int fb, int eb)
{
    struct num u;
    /* This gives 127 for a float and 1023 for a double. */
    int bias = (1 << (eb - 1)) - 1;
    u64 frac = bits & ((1ULL << fb) - 1);
    int e = (int)(bits >> fb) & ((1 << eb) - 1);
    u.sign = (int)(bits >> (fb + eb)) & 1;
    u.e = 0;
    u.m = 0;
    /* An all-ones exponent field is NaN when any fraction bit is set, and infinity otherwise. */
    if (e == (1 << eb) - 1) {
        u.cls = frac ? 3 : 2;
        return u;
    }
    if (e == 0 && frac == 0) {
        u.cls = 0;
        return u;
    }
    u.cls = 1;
    /* A subnormal has no hidden bit and the exponent of the smallest normal; the loop below shifts
       its leading one up to bit 62. */
    if (e == 0)
        e = 1 - bias;
    else {
        frac |= 1ULL << fb;
        e -= bias;
    }
    u.m = frac << (62 - fb);
    u.e = e;
    while (!(u.m & (1ULL << 62))) {
        u.m <<= 1;
        u.e--;
    }
    return u;
}

/* Rounds m to fb fraction bits to nearest even, then places the exponent; the result can become
   subnormal, zero or infinity. */
static u64 pack(struct num u, int fb, int eb)
{
    u64 sign = (u64)u.sign << (fb + eb);
    u64 expmax = (1ULL << eb) - 1;
    int bias = (1 << (eb - 1)) - 1;
    int e, shift;
    u64 keep, rest, half, bits;
    /* Every NaN packs as the same positive NaN with the top fraction bit set; the sign is dropped. */
    if (u.cls == 3) return (expmax << fb) | (1ULL << (fb - 1));
    if (u.cls == 2) return sign | (expmax << fb);
    if (u.cls == 0) return sign;
    e = u.e + bias;
    shift = 62 - fb;
    /* Below the normal range the shift is widened by the missing exponent, so the value lands as a
       subnormal with exponent field 0. */
    if (e <= 0) {
        shift += 1 - e;
        e = 0;
    }
    /* A C shift of 64 or more is undefined, so all of m counts as discarded, and with half at 2^63
       it always rounds to zero. */
    if (shift > 63) {
        keep = 0;
        rest = u.m ? 1 : 0;
        half = 1ULL << 63;
    } else {
        keep = u.m >> shift;
        rest = u.m & ((1ULL << shift) - 1);
        half = 1ULL << (shift - 1);
    }
    if (rest > half || (rest == half && (keep & 1))) keep++;
    /* keep of a normal still holds the hidden bit at bit fb, so adding it to (e-1) << fb yields
       exponent e. For 1.0f that is (126 << 23) + (1 << 23). A rounding carry out of the fraction
       moves the exponent up by one. */
    bits = e > 0 ? ((u64)(e - 1) << fb) + keep : keep;
    /* A rounding carry or a large exponent that reaches the all-ones field becomes infinity. */
    if ((bits >> fb) >= expmax) return sign | (expmax << fb);
    return sign | bits;
}

/* Shifts right, ORing any discarded bits into bit 0 so that pack still sees the value as inexact. */
static u64 shiftsticky(u64 m, int d)
{
    if (d <= 0) return m;
    if (d > 62) return m != 0;
    return (m >> d) | ((m & ((1ULL << d) - 1)) != 0);
}

static struct num nan_(void)
{
    struct num u;
    u.sign = 0;
    u.cls = 3;
    u.e = 0;
    u.m = 0;
    return u;
}

static struct num add(struct num a, struct num b)
{
    struct num t;
    u64 bm;
    if (a.cls == 3 || b.cls == 3) return nan_();
    if (a.cls == 2) return b.cls == 2 && b.sign != a.sign ? nan_() : a;
    if (b.cls == 2) return b;
    if (b.cls == 0) {
        /* Two zeros give -0 only when both are -0. */
        if (a.cls == 0) a.sign &= b.sign;
        return a;
    }
    if (a.cls == 0) return b;
    /* Swaps so that a has the larger magnitude; the subtraction below then cannot wrap. */
    if (a.e < b.e || (a.e == b.e && a.m < b.m)) {
        t = a;
        a = b;
        b = t;
    }
    bm = shiftsticky(b.m, a.e - b.e);
    if (a.sign == b.sign) {
        a.m += bm;
        /* Two values in [2^62, 2^63) can sum to bit 63, so one bit goes back out with its lost bit
           kept as sticky. */
        if (a.m & (1ULL << 63)) {
            a.m = (a.m >> 1) | (a.m & 1);
            a.e++;
        }
        return a;
    }
    a.m -= bm;
    /* Exact cancellation yields +0. */
    if (a.m == 0) {
        a.cls = 0;
        a.sign = 0;
        return a;
    }
    while (!(a.m & (1ULL << 62))) {
        a.m <<= 1;
        a.e--;
    }
    return a;
}

static struct num mul(struct num a, struct num b)
{
    u64 al, ah, bl, bh, ll, lh, hl, hh, mid, lo, hi;
    int sign = a.sign ^ b.sign;
    if (a.cls == 3 || b.cls == 3) return nan_();
    if (a.cls == 2 || b.cls == 2) {
        if (a.cls == 0 || b.cls == 0) return nan_();
        a.cls = 2;
        a.sign = sign;
        return a;
    }
    if (a.cls == 0 || b.cls == 0) {
        a.cls = 0;
        a.sign = sign;
        return a;
    }
    /* The 64×64-bit product is built from four 32×32 partial products into hi:lo. */
    al = a.m & 0xFFFFFFFFu;
    ah = a.m >> 32;
    bl = b.m & 0xFFFFFFFFu;
    bh = b.m >> 32;
    ll = al * bl;
    lh = al * bh;
    hl = ah * bl;
    hh = ah * bh;
    mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    lo = (ll & 0xFFFFFFFFu) | (mid << 32);
    hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    /* Both mantissas lie in [2^62, 2^63), so the product lies in [2^124, 2^126). Bits 62 to 125
       keep the 2^62 scale, and the lower 62 bits fold into the sticky bit. */
    a.m = (hi << 2) | (lo >> 62) | ((lo & ((1ULL << 62) - 1)) != 0);
    a.e += b.e;
    a.sign = sign;
    if (a.m & (1ULL << 63)) {
        a.m = (a.m >> 1) | (a.m & 1);
        a.e++;
    }
    return a;
}

static struct num divide(struct num a, struct num b)
{
    u64 r, q = 0;
    int i, sign = a.sign ^ b.sign;
    if (a.cls == 3 || b.cls == 3) return nan_();
    if (a.cls == 2) {
        if (b.cls == 2) return nan_();
        a.sign = sign;
        return a;
    }
    if (b.cls == 2 || a.cls == 0) {
        if (a.cls == 0 && b.cls == 0) return nan_();
        a.cls = 0;
        a.sign = sign;
        return a;
    }
    if (b.cls == 0) {
        a.cls = 2;
        a.sign = sign;
        return a;
    }
    /* Restoring division yields 64 quotient bits, q ≈ a.m / b.m × 2^63, which lies in (2^62,
       2^64). r is below b.m before each shift, so r << 1 fits in 64 bits. */
    r = a.m;
    for (i = 0; i < 64; i++) {
        q <<= 1;
        if (r >= b.m) {
            r -= b.m;
            q |= 1;
        }
        r <<= 1;
    }
    a.e -= b.e;
    /* A ratio of at least 1 sets bit 63 and is shifted down. Otherwise q is already normalized but
       stands for twice the ratio, so e drops by one. */
    if (q & (1ULL << 63))
        q = (q >> 1) | (q & 1);
    else
        a.e--;
    a.m = q | (r != 0);
    a.sign = sign;
    return a;
}

/* -1, 0, 1 as a is below, equal to or above b; 2 unordered */
static int compare(u64 a, u64 b, int fb, int eb)
{
    /* inf is infinity's bits without the sign; any larger magnitude is a NaN. */
    u64 mag = (1ULL << (fb + eb)) - 1, inf = ((1ULL << eb) - 1) << fb;
    u64 am = a & mag, bm = b & mag;
    int as = (int)(a >> (fb + eb)) & 1, bs = (int)(b >> (fb + eb)) & 1;
    if (am > inf || bm > inf) return 2;
    /* +0 and -0 compare equal. */
    if (am == 0 && bm == 0) return 0;
    if (as != bs) return as ? -1 : 1;
    if (am == bm) return 0;
    /* With equal signs, magnitudes order like unsigned integers, reversed for negatives. */
    return (am < bm) ^ as ? -1 : 1;
}

/* Truncates toward zero. NaN gives 0, out-of-range values saturate, and negatives give 0 when the
   result is unsigned. */
static int toint(struct num u, int isunsigned)
{
    u32 v;
    if (u.cls == 3) return 0;
    if (u.cls == 0 || (u.cls == 1 && u.e < 0)) return 0;
    if (u.cls == 2 || u.e > (isunsigned ? 31 : 30)) {
        if (isunsigned) return u.sign ? 0 : (int)0xFFFFFFFFu;
        return u.sign ? (int)0x80000000u : 0x7FFFFFFF;
    }
    /* For 5.0, m = 1.25 × 2^62 and e = 2, so m >> 60 = 5. */
    v = (u32)(u.m >> (62 - u.e));
    if (isunsigned && u.sign) return 0;
    return u.sign ? -(int)v : (int)v;
}

static struct num fromint(u32 v, int sign)
{
    struct num u;
    u.sign = sign;
    u.cls = v ? 1 : 0;
    /* With e = 62, m = v stands for exactly v; the loop then normalizes it. */
    u.e = 62;
    u.m = v;
    if (!v) return u;
    while (!(u.m & (1ULL << 62))) {
        u.m <<= 1;
        u.e--;
    }
    return u;
}

#define SF(x) unpack(x, 23, 8)
#define DF(x) unpack(x, 52, 11)
#define PSF(x) (u32) pack(x, 23, 8)
#define PDF(x) pack(x, 52, 11)

u32 __addsf3(u32 a, u32 b) { return PSF(add(SF(a), SF(b))); }
u32 __subsf3(u32 a, u32 b) { return PSF(add(SF(a), SF(b ^ 0x80000000u))); }
u32 __mulsf3(u32 a, u32 b) { return PSF(mul(SF(a), SF(b))); }
u32 __divsf3(u32 a, u32 b) { return PSF(divide(SF(a), SF(b))); }
u32 __negsf2(u32 a) { return a ^ 0x80000000u; }
u64 __adddf3(u64 a, u64 b) { return PDF(add(DF(a), DF(b))); }
u64 __subdf3(u64 a, u64 b) { return PDF(add(DF(a), DF(b ^ (1ULL << 63)))); }
u64 __muldf3(u64 a, u64 b) { return PDF(mul(DF(a), DF(b))); }
u64 __divdf3(u64 a, u64 b) { return PDF(divide(DF(a), DF(b))); }
u64 __negdf2(u64 a) { return a ^ (1ULL << 63); }

/* Returns zero only for equal operands, so unordered operands count as unequal. */
int __eqsf2(u32 a, u32 b) { return compare(a, b, 23, 8) != 0; }
int __nesf2(u32 a, u32 b) { return compare(a, b, 23, 8) != 0; }
/* Unordered yields 1 here and -1 in gt/ge, so a caller's < 0 or > 0 test on the result fails for
   NaN. */
int __ltsf2(u32 a, u32 b) { int c = compare(a, b, 23, 8); return c == 2 ? 1 : c; }
int __lesf2(u32 a, u32 b) { int c = compare(a, b, 23, 8); return c == 2 ? 1 : c; }
int __gtsf2(u32 a, u32 b) { int c = compare(a, b, 23, 8); return c == 2 ? -1 : c; }
int __gesf2(u32 a, u32 b) { int c = compare(a, b, 23, 8); return c == 2 ? -1 : c; }
int __unordsf2(u32 a, u32 b) { return compare(a, b, 23, 8) == 2; }
int __eqdf2(u64 a, u64 b) { return compare(a, b, 52, 11) != 0; }
int __nedf2(u64 a, u64 b) { return compare(a, b, 52, 11) != 0; }
int __ltdf2(u64 a, u64 b) { int c = compare(a, b, 52, 11); return c == 2 ? 1 : c; }
int __ledf2(u64 a, u64 b) { int c = compare(a, b, 52, 11); return c == 2 ? 1 : c; }
int __gtdf2(u64 a, u64 b) { int c = compare(a, b, 52, 11); return c == 2 ? -1 : c; }
int __gedf2(u64 a, u64 b) { int c = compare(a, b, 52, 11); return c == 2 ? -1 : c; }
int __unorddf2(u64 a, u64 b) { return compare(a, b, 52, 11) == 2; }

int __fixsfsi(u32 a) { return toint(SF(a), 0); }
int __fixdfsi(u64 a) { return toint(DF(a), 0); }
u32 __fixunssfsi(u32 a) { return (u32)toint(SF(a), 1); }
u32 __fixunsdfsi(u64 a) { return (u32)toint(DF(a), 1); }
/* The magnitude is negated in unsigned arithmetic, so INT_MIN gives 0x80000000 without overflow. */
u32 __floatsisf(int v) { return PSF(fromint(v < 0 ? 0u - (u32)v : (u32)v, v < 0)); }
u64 __floatsidf(int v) { return PDF(fromint(v < 0 ? 0u - (u32)v : (u32)v, v < 0)); }
u32 __floatunsisf(u32 v) { return PSF(fromint(v, 0)); }
u64 __floatunsidf(u32 v) { return PDF(fromint(v, 0)); }
/* Converts by unpacking in one format and packing in the other. Narrowing rounds and can become
   subnormal, zero or infinity. */
u64 __extendsfdf2(u32 a) { return PDF(SF(a)); }
u32 __truncdfsf2(u64 a) { return PSF(DF(a)); }
