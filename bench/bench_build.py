"""What the bench scripts share: the programs they measure and the preload library of the frame log.

The editor is $NUBRIX_BINARY, else build-bench/nubrix, else build/nubrix. build-bench is the
benchmark build: cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DNUBRIX_BENCH=ON.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)


def found(name, variable, folders):
    path = os.environ.get(variable)
    candidates = [path] if path else [os.path.join(SOURCE, folder, name) for folder in folders]
    for candidate in candidates:
        if os.access(candidate, os.X_OK) or (name.endswith(".so") and os.path.exists(candidate)):
            return os.path.abspath(candidate)
    sys.exit(f"{os.path.basename(sys.argv[0])}: no {name} in {' or '.join(candidates)}; "
             f"build it or set {variable}")


def editor_binary():
    return found("nubrix", "NUBRIX_BINARY", ["build-bench", "build"])


def frame_log_library():
    """The library that notes the time of every SDL_RenderCopy and SDL_RenderPresent (frame_log.cpp)."""
    return found("libnubrix_frame_log.so", "NUBRIX_FRAME_LOG_LIBRARY", ["build-bench"])
