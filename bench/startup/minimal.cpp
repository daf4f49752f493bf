// The smallest C++ program that prints a line: the reference for start-up times.
#include <iostream>

int main() {
    std::cout << "minimal" << std::endl;
    return 0;
}
