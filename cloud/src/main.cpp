/*
 * Passes the arguments after the program name to runCommandLine and returns its result as the exit
 * code.
 */
#include "app/CommandLine.h"

#include <iostream>

int main(int argc, char** argv) {
    return tavelo::cloud::runCommandLine({argv + 1, argv + argc}, std::cout, std::cerr);
}
