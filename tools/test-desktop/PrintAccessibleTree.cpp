// Prints, as JSON, every object of one process that the accessibility bus
// marks as showing, in its whole tree, for a test that reads its own process:
// that process cannot ask the bus and answer it from one event loop.
//     velmora_print_accessible_tree <process id>
#include "AccessibleTree.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: velmora_print_accessible_tree <process id>\n", stderr);
        return 2;
    }
    const QByteArray json = AccessibleTree::toJson(AccessibleTree::showing(std::atoll(argv[1]), AccessibleTree::Reach::wholeTree));
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}
