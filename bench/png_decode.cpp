// The converter's PNG decode alone (PngReader: libpng, the pixel data's size check and the
// rendering into a bitmap), from the files' bytes in memory: the best of RUNS passes over all of
// them. Usage: png_decode INPUT...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "images/png_format.h"

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const char* runs = std::getenv("RUNS");
    nubrix::convert::PngReader reader;
    const nubrix::convert::RenderOptions render;
    double best = 0;
    unsigned lit = 0;
    for (int run = 0; run < (runs != nullptr ? std::atoi(runs) : 5); ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& file : files) {
            bool varied = false;
            lit += reader.read(file, false, render, varied)[0];
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best) best = seconds;
    }
    std::printf("PngReader: %.3f s for %zu files, %.1f us a file (%u)\n", best, files.size(),
                best * 1e6 / static_cast<double>(files.size()), lit % 2);
    return 0;
}
