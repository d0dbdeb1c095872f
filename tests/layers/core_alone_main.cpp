// Linked with the whole of vardix_core and nothing of the layers above it:
// the link succeeds only if no file of vardix_core needs Qt Widgets or a
// higher layer. Run, it checks that Qt Widgets was not loaded either.
#include <link.h>

#include <cstdio>
#include <cstring>

namespace {

int countWidgets(dl_phdr_info *info, size_t, void *count)
{
    if (info->dlpi_name && std::strstr(info->dlpi_name, "libQt6Widgets")) {
        std::fprintf(stderr, "loaded: %s\n", info->dlpi_name);
        ++*static_cast<int *>(count);
    }
    return 0;
}

}   // namespace

int main()
{
    int widgets = 0;
    dl_iterate_phdr(countWidgets, &widgets);
    if (widgets != 0)
        return 1;
    std::puts("vardix_core links and loads without Qt Widgets");
    return 0;
}
