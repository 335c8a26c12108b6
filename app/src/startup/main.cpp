/*
 * Hands argc and argv to app_lib::run, which never returns.
 */
#include "startup/lib.hpp"

int main(int argc, char** argv) { app_lib::run(argc, argv); }
