/* The least a port scan can do: the ports, rates, probes and waits of the program's scan, with
 * plain termios and poll calls, so that the idle bench can set the program beside it. */
#pragma once

/* Scans every listed serial port and returns the devices found as a JSON array (the same shape
 * as the program's answer); the caller frees it with free(). Blocks for the whole scan. */
char *floor_scan(void);
