/*
 * Hands the command line to localcloud::run and exits with its result.
 */
#include "instance.h"

int main(int argc, char **argv)
{
    return localcloud::run(argc, argv);
}
