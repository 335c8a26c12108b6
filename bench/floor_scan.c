/* What a scan of the serial ports cannot do without: for each listed port (USB adapters only with
 * an accepted vendor and product), each rate in the probe order, open the port afresh and probe
 * the three models in turn; a probe is one 10 ms discarding read, the four query bytes, a drain
 * and one wait of ten 10 ms read windows for the banner line. Nothing else: no checks beyond
 * what opening for exclusive use takes, no logging. */
#include "floor_scan.h"

#include <errno.h>
#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

enum { READ_WINDOW_MS = 10, REPLY_WINDOWS = 10 };

static const struct { int vendor, product; } ACCEPTED[] = {{0x10C4, 0xEA60}, {0x04D8, 0xC246}, {0x04D8, 0x0000}};

static const struct {
    speed_t speed;
    const char *name;
} RATES[] = {{B9600, "b9600"},   {B19200, "b19200"},   {B2400, "b2400"}, {B38400, "b38400"},
             {B57600, "b57600"}, {B115200, "b115200"}, {B1200, "b1200"}};

static const struct {
    char terminator;
    const char *banner;
    const char *type;
} PROBES[] = {{'\n', "Dravik 3 ", "dravikV3"},
              {'\r', "Tarvexon RF Receiver ", "kestoV3"},
              {'\n', "Tarvexon RF Receiver ", "kestoV4"}};

static long long now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static int probed(struct sp_port *port) {
    if (sp_get_port_transport(port) != SP_TRANSPORT_USB) return 1;
    int vendor = -1, product = -1;
    if (sp_get_port_usb_vid_pid(port, &vendor, &product) != SP_OK) return 0;
    for (size_t i = 0; i < sizeof ACCEPTED / sizeof ACCEPTED[0]; ++i) {
        if (ACCEPTED[i].vendor == vendor && ACCEPTED[i].product == product) return 1;
    }
    return 0;
}

/* -1 with errno set when the port cannot be opened at this rate; EBUSY when another holder has
 * it (ports are opened for exclusive use, as the program opens them). */
static int open_port(const char *name, speed_t speed) {
    const int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) errno = EBUSY;
        goto fail;
    }
    struct termios settings;
    if (tcgetattr(fd, &settings) != 0) goto fail;
    cfmakeraw(&settings);
    settings.c_cflag &= ~(tcflag_t)(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= (tcflag_t)(CS8 | CLOCAL | CREAD);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0) goto fail;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) goto fail;
    return fd;
fail:;
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
}

/* Reads what is there into buf behind the held bytes, waiting up to wait_ms for the
 * first byte; the bytes read, 0 when none came, -1 on an error. */
static ssize_t read_within(int fd, char *buf, size_t held, size_t size, int wait_ms) {
    struct pollfd p = {fd, POLLIN, 0};
    const int ready = poll(&p, 1, wait_ms);
    if (ready <= 0) return ready == 0 ? 0 : -1;
    if (!(p.revents & POLLIN)) return -1;
    const ssize_t got = read(fd, buf + held, size - 1 - held);
    if (got < 0 && errno == EAGAIN) return 0;
    return got <= 0 ? -1 : got;
}

static int write_all(int fd, const char *bytes, size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, bytes, size);
        if (done > 0) {
            bytes += done;
            size -= (size_t)done;
        } else if (done < 0 && errno != EAGAIN && errno != EINTR) {
            return -1;
        } else {
            struct pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) return -1;
        }
    }
    return 0;
}

static int blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

/* The version text after the banner when the line [line, end) is the banner line, else NULL. */
static char *banner_version(const char *line, const char *end, const char *banner) {
    while (line < end && blank(*line)) ++line;
    while (end > line && blank(end[-1])) --end;
    const size_t size = (size_t)(end - line), banner_size = strlen(banner);
    if (size <= banner_size || memcmp(line, banner, banner_size) != 0) return NULL;
    return strndup(line + banner_size, size - banner_size);
}

/* One probe on an open port: the firmware version, or NULL when no banner came in time. */
static char *probe(int fd, char terminator, const char *banner) {
    char buf[4096];
    ssize_t got;
    while ((got = read_within(fd, buf, 0, sizeof buf, READ_WINDOW_MS)) > 0) {
    }
    const char query[] = {terminator, terminator, 'v', terminator};
    if (write_all(fd, query, sizeof query) != 0) return NULL;
    while (tcdrain(fd) != 0) {
        if (errno != EINTR) return NULL;
    }
    size_t held = 0;
    const long long deadline = now_ms() + READ_WINDOW_MS * REPLY_WINDOWS;
    for (long long left; (left = deadline - now_ms()) > 0;) {
        if (held + 1 >= sizeof buf) held = 0; /* a flood without a line end: drop it */
        got = read_within(fd, buf, held, sizeof buf, (int)left);
        if (got < 0) return NULL;
        held += (size_t)got;
        char *end;
        while ((end = memchr(buf, terminator, held)) != NULL) {
            char *version = banner_version(buf, end, banner);
            if (version) return version;
            held -= (size_t)(end + 1 - buf);
            memmove(buf, end + 1, held);
        }
    }
    return NULL;
}

static void append(char **out, size_t *size, const char *text) {
    const size_t more = strlen(text);
    *out = realloc(*out, *size + more + 1);
    memcpy(*out + *size, text, more + 1);
    *size += more;
}

static void append_string(char **out, size_t *size, const char *text) {
    append(out, size, "\"");
    for (const unsigned char *c = (const unsigned char *)text; *c; ++c) {
        char piece[8] = {(char)*c, 0};
        if (*c == '"' || *c == '\\')
            snprintf(piece, sizeof piece, "\\%c", *c);
        else if (*c < 0x20)
            snprintf(piece, sizeof piece, "\\u%04x", *c);
        append(out, size, piece);
    }
    append(out, size, "\"");
}

char *floor_scan(void) {
    size_t size = 0;
    char *out = NULL;
    append(&out, &size, "[");
    struct sp_port **ports = NULL;
    if (sp_list_ports(&ports) != SP_OK) return out;
    int found = 0;
    for (struct sp_port **port = ports; *port; ++port) {
        if (!probed(*port)) continue;
        const char *name = sp_get_port_name(*port);
        for (size_t r = 0; r < sizeof RATES / sizeof RATES[0]; ++r) {
            const int fd = open_port(name, RATES[r].speed);
            if (fd < 0) {
                if (errno == EACCES || errno == EBUSY) break; /* no rate changes that */
                continue;
            }
            char *version = NULL;
            size_t p = 0;
            for (; p < sizeof PROBES / sizeof PROBES[0] && !version; ++p) {
                version = probe(fd, PROBES[p].terminator, PROBES[p].banner);
            }
            close(fd);
            if (version) {
                append(&out, &size, found++ ? ",{\"type\":" : "{\"type\":");
                append_string(&out, &size, PROBES[p - 1].type);
                append(&out, &size, ",\"comPort\":");
                append_string(&out, &size, name);
                append(&out, &size, ",\"baudRate\":");
                append_string(&out, &size, RATES[r].name);
                append(&out, &size, ",\"fwVersion\":");
                append_string(&out, &size, version);
                append(&out, &size, "}");
                free(version);
                break;
            }
        }
    }
    sp_free_port_list(ports);
    append(&out, &size, "]");
    return out;
}
