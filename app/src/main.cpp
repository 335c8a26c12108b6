/*
 * Entry point that hands all work to app_lib::run; falling off the end of main returns 0.
 */
#include "lib.hpp"

int main() { app_lib::run(); }
