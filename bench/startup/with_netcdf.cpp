// The minimal program linked with libnetcdf (as gridmorph was): what loading the library and
// the libraries it pulls in costs at every start.
#include <netcdf.h>

#include <cstdio>

int main(int argc, char**) {
    std::puts("minimal with libnetcdf");
    if (argc > 99) std::puts(nc_inq_libvers());  // keeps the library needed
    return 0;
}
