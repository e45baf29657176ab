/* A small traffic light state machine. */
enum light { RED, GREEN, YELLOW };
enum mode { MODE_NORMAL = 1, MODE_BLINK = 4, MODE_OFF = 8 };

struct controller {
    enum light state;
    enum mode mode;
    int ticks;
};

static int changes;

static enum light next_light(enum light l)
{
    switch (l) {
    case RED:
        return GREEN;
    case GREEN:
        return YELLOW;
    default:
        return RED;
    }
}

static void tick(struct controller *c)
{
    c->ticks++;
    /* In blink mode each tick flips the state between YELLOW and RED without counting a change. */
    if (c->mode == MODE_BLINK) {
        c->state = c->state == YELLOW ? RED : YELLOW;
        return;
    }
    /* Trace: ticks 3 and 6 give GREEN then YELLOW; from i = 7 blinking gives RED, YELLOW, RED, so
       seen[0] ends YELLOW. */
    if (c->ticks % 3 == 0) {
        c->state = next_light(c->state);
        changes++;
    }
}

int main(void)
{
    struct controller ctl = { RED, MODE_NORMAL, 0 };
    enum light seen[4];
    int i;

    for (i = 0; i < 10; i++) {
        tick(&ctl);
        seen[i & 3] = ctl.state;
        if (i == 6)
            ctl.mode = MODE_BLINK;
    }
    /* These values match no single enumerator, and the result below does not read them. */
    ctl.mode = (enum mode)(MODE_NORMAL | MODE_OFF);
    ctl.state = (enum light)7;
    /* Returns 2 changes plus YELLOW (2), that is 4. */
    return changes + seen[0];
}
