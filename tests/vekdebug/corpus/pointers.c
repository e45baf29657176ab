/* Pointers: to locals, to globals, to structures, a list walked through
   them.
   //@enter sumlist bump */
struct node { int value; struct node *next; };

struct node chain[3];
int counter = 11;

int sumlist(struct node *head)
{
    int sum = 0;
    struct node *at = head;
    while (at) {
        sum = sum + at->value; //@line 2
        at = at->next;
    }
    return sum;
}

void bump(int *where, int by)
{
    *where = *where + by; //@line
}

int main(void)
{
    int local = 5;
    int *lp = &local;
    int *gp = &counter;
    int s = 0;
    chain[0].value = 1;
    chain[0].next = &chain[1];
    chain[1].value = 2;
    chain[1].next = &chain[2];
    chain[2].value = 3;
    chain[2].next = 0;
    bump(lp, 3);
    bump(gp, 4);
    s = sumlist(&chain[0]);
    return (s + local + counter) % 100; //@line
}
