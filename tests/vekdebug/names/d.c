/* The first file of the name table's program (names.txt): a static cnt that
   all three files have, a static two that e.c has too, and a register
   variable reg (f.c's getf has one of that name). */
static int cnt = 10;
static int two = 100;

int getd(int k)
{
    int reg = k * 2 + 1;
    cnt = cnt + reg; /*@dcnt*/
    two = two + k; /*@dtwo*/
    return cnt + reg; /*@dret*/
} /*@dend*/
