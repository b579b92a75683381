// The converter's PNG decode alone (PngReader: the fast path, or libpng with the pixel data's size
// check, and the rendering into a bitmap), from the files' bytes in memory: the best of RUNS passes
// over all of them. First, untimed, how many files the fast path takes, each checked to give
// libpng's picture. Usage: png_decode INPUT...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "images/convert_error.h"
#include "images/png_format.h"

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::size_t taken = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::optional<nubrix::convert::GreyImage> fast = nubrix::convert::readPngFast(files[i], false);
        if (!fast) continue;
        nubrix::convert::GreyImage libpng;
        try {
            libpng = nubrix::convert::readPngByLibpng(files[i], false);
        } catch (const nubrix::convert::ConvertError& error) {
            std::fprintf(stderr, "png_decode: %s: the fast path takes what libpng refuses: %s\n", argv[i + 1],
                         error.what());
            return 1;
        }
        if (fast->levels != libpng.levels || fast->opaque != libpng.opaque) {
            std::fprintf(stderr, "png_decode: %s: the fast path's picture is not libpng's\n", argv[i + 1]);
            return 1;
        }
        ++taken;
    }
    std::printf("The fast path takes %zu of %zu files, each as libpng reads it.\n", taken, files.size());
    const char* runs = std::getenv("RUNS");
    nubrix::convert::PngReader reader;
    const nubrix::convert::RenderOptions render;
    double best = 0;
    unsigned lit = 0;
    std::size_t refused = 0;
    for (int run = 0; run < (runs != nullptr ? std::atoi(runs) : 5); ++run) {
        const auto start = std::chrono::steady_clock::now();
        refused = 0;
        for (const std::string& file : files) {
            bool varied = false;
            try {
                lit += reader.read(file, false, render, varied)[0];
            } catch (const nubrix::convert::ConvertError&) {
                ++refused;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best) best = seconds;
    }
    std::printf("PngReader: %.3f s for %zu files (%zu refused), %.1f us a file (%u)\n", best, files.size(),
                refused, best * 1e6 / static_cast<double>(files.size()), lit % 2);
    return 0;
}
