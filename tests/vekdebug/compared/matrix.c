/* Row operations on a small matrix. */
#define N 4
/* Expands to three bare statements, so it is written as a whole statement of its own, as in
   swaprows and at the end of main. */
#define SWAP(a, b) tmp = a; a = b; b = tmp;
#define CLAMP(x) if (x > 99) x = 99; if (x < -99) x = -99;

int grid[3][N] = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 12 } };

static int rowsum(int (*row)[N])
{
    int s = 0;
    int c;
    for (c = 0; c < N; c++)
        s += (*row)[c];
    return s;
}

static void scale(int (*m)[N], int rows, int k)
{
    int r, c;
    for (r = 0; r < rows; r++)
        for (c = 0; c < N; c++) {
            m[r][c] *= k;
            CLAMP(m[r][c])
        }
}

static void swaprows(int **a, int **b)
{
    int *tmp;
    SWAP(*a, *b)
}

int main(void)
{
    int local[2][N] = { { -1, -2, -3, -4 }, { 4, 3, 2, 1 } };
    int (*p)[N] = grid;
    int *first = grid[0];
    int *second = grid[2];
    int **pp = &first;
    int total = 0;
    int i, tmp;

    for (i = 0; i < 3; i++) {
        total += rowsum(p);
        p++;
    }
    scale(local, 2, 30);
    scale(grid, 3, 9);
    /* Trace: the rows sum to 10, 26 and 42, so total is 78; after the swap first points at
       grid[2], whose first entry is 81 once scaled, so total becomes 159. */
    swaprows(&first, &second);
    total += **pp;
    if (total > 10 && local[0][0] < 0) {
        /* With total 159 and local[0][0] at -30 this takes the else, giving 160, and main returns
           160 & 0x7f = 32. */
        if (total > 500)
            total -= 500;
        else
            total += 1;
    } else {
        total = 0;
    }
    SWAP(local[0][0], local[1][3])
    return total & 0x7f;
}
