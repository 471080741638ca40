// The game executable. Everything lives in the engine library; this only hands over.
#include <cstdio>

int main() {
    std::puts("BrambleEngine: no game shell yet.");
    return 0;
}
