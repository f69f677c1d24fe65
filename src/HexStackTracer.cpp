#include "HexStackTracer.h"

#include <boost/stacktrace.hpp>

#include <cstdlib>
#include <string>
#include <unistd.h>

void HexStackTracer::printStack(int fd) {
    std::string text = boost::stacktrace::to_string(boost::stacktrace::stacktrace());
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
}

void HexStackTracer::handler(int /*signalNumber*/) {
    _exit(1);
}
