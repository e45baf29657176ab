/* Structures by value, pointers to them, arrays, globals.
   //@enter area shift */
struct pt { int x; int y; };
struct box { struct pt lo; struct pt hi; int tag; };

struct box shapes[2];
int widths[4] = {10, 20, 30, 40};

int area(struct box b, int scale)
{
    int w = b.hi.x - b.lo.x;
    int h = b.hi.y - b.lo.y;
    return w * h * scale; //@line
}

void shift(struct pt *p, int dx, int dy)
{
    p->x = p->x + dx;
    p->y = p->y + dy; //@line
}

struct pt corner(struct box b)
{
    struct pt c = b.hi;
    c.x = c.x + b.tag;
    return c; //@line
}

int main(void)
{
    struct box b = {{1, 2}, {7, 9}, 3};
    struct pt c = {0, 0};
    int *wp = &widths[1];
    int a = 0;
    shapes[0] = b;
    // Moves shapes[0].hi from {7, 9} to {9, 13}. The local b still has {7, 9}, because shapes[0]
    // holds a copy of it.
    shift(&shapes[0].hi, 2, 4);
    a = area(shapes[0], 2);
    c = corner(b);
    // area gives (9-1)*(13-2)*2 = 176, corner gives 7 + tag 3 = 10, and *wp is widths[1] = 20.
    // Their sum is 206, so main returns 6.
    shapes[1].tag = a + c.x + *wp;
    return shapes[1].tag % 100; //@line
}
