/* An outside program of the installed library: converts the text named by its argument. */
#include <pelmo.h>
#include <time.h>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    zow2wav(argv[1]);
    const struct timespec pause = {0, 2000000};
    while (zorun()) nanosleep(&pause, NULL);
    return 0;
}
