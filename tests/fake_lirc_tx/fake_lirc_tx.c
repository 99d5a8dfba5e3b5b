/* A LIRC transmitter for tests, loaded into ir-ctl with LD_PRELOAD: opening the path in
 * FAKE_LIRC_DEVICE gives /dev/null (a character device, as ir-ctl checks), the LIRC
 * ioctls answer as a device that sends pulses and sets its carrier, and what ir-ctl would
 * send is logged to the file in FAKE_LIRC_LOG:
 *
 *     carrier 38000
 *     send 9000 4500 560 ...
 *
 * Reading the device returns the 32-bit LIRC mode2 words of the file in FAKE_LIRC_RECEIVE,
 * then fails, so "ir-ctl -r" prints a prepared capture and ends. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/lirc.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

static int fake_fd = -1;
static FILE *receive_file;

// The next definition of a function, the C library's. ISO C has no cast from dlsym's
// object pointer to a function pointer, so the pointer's bytes are copied.
#define LOAD_NEXT(pointer, name)                                                                             \
    do {                                                                                                     \
        void *symbol = dlsym(RTLD_NEXT, name);                                                               \
        memcpy(&(pointer), &symbol, sizeof(pointer));                                                        \
    } while (0)

static int is_fake_path(const char *path)
{
    const char *device = getenv("FAKE_LIRC_DEVICE");
    return path && device && strcmp(path, device) == 0;
}

static void log_line(const char *format, ...)
{
    const char *path = getenv("FAKE_LIRC_LOG");
    if (!path)
        return;
    FILE *log = fopen(path, "a");
    if (!log)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(log, format, args);
    va_end(args);
    fclose(log);
}

static int open_fake(void)
{
    int (*real_open)(const char *, int, ...);
    LOAD_NEXT(real_open, "open");
    fake_fd = real_open("/dev/null", O_RDWR | O_CLOEXEC);
    const char *receive = getenv("FAKE_LIRC_RECEIVE");
    if (receive && !receive_file)
        receive_file = fopen(receive, "rb");
    return fake_fd;
}

static mode_t mode_of(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

int open(const char *path, int flags, ...)
{
    if (is_fake_path(path))
        return open_fake();
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    int (*real_open)(const char *, int, ...);
    LOAD_NEXT(real_open, "open");
    return real_open(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    if (is_fake_path(path))
        return open_fake();
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    int (*real_open64)(const char *, int, ...);
    LOAD_NEXT(real_open64, "open64");
    return real_open64(path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...)
{
    if (is_fake_path(path))
        return open_fake();
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    int (*real_openat)(int, const char *, int, ...);
    LOAD_NEXT(real_openat, "openat");
    return real_openat(dir, path, flags, mode);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    if (fd != fake_fd || fd < 0) {
        int (*real_ioctl)(int, unsigned long, ...);
        LOAD_NEXT(real_ioctl, "ioctl");
        return real_ioctl(fd, request, argument);
    }
    uint32_t *value = argument;
    switch (request) {
    case LIRC_GET_FEATURES:
        *value = LIRC_CAN_SEND_PULSE | LIRC_CAN_SET_SEND_CARRIER | LIRC_CAN_SET_SEND_DUTY_CYCLE
                 | LIRC_CAN_REC_MODE2;
        return 0;
    case LIRC_GET_SEND_MODE:
        *value = LIRC_MODE_PULSE;
        return 0;
    case LIRC_GET_REC_MODE:
        *value = LIRC_MODE_MODE2;
        return 0;
    case LIRC_GET_REC_RESOLUTION:
        *value = 1;
        return 0;
    case LIRC_SET_SEND_CARRIER:
        log_line("carrier %u\n", *value);
        return 0;
    case LIRC_SET_SEND_DUTY_CYCLE:
        log_line("duty %u\n", *value);
        return 0;
    case LIRC_SET_SEND_MODE:
        // Refusing scancode mode makes ir-ctl encode scancodes itself, as it does for a
        // device whose driver has no encoder.
        if (*value != LIRC_MODE_PULSE) {
            errno = EINVAL;
            return -1;
        }
        return 0;
    default:
        // The receiver's settings (mode, timeout reports, carrier range) are taken.
        return 0;
    }
}

ssize_t write(int fd, const void *buffer, size_t size)
{
    if (fd != fake_fd || fd < 0) {
        ssize_t (*real_write)(int, const void *, size_t);
        LOAD_NEXT(real_write, "write");
        return real_write(fd, buffer, size);
    }
    const uint32_t *values = buffer;
    char line[16];
    log_line("send");
    for (size_t i = 0; i < size / sizeof(uint32_t); ++i) {
        snprintf(line, sizeof line, " %u", values[i]);
        log_line("%s", line);
    }
    log_line("\n");
    return (ssize_t)size;
}

ssize_t read(int fd, void *buffer, size_t size)
{
    if (fd != fake_fd || fd < 0) {
        ssize_t (*real_read)(int, void *, size_t);
        LOAD_NEXT(real_read, "read");
        return real_read(fd, buffer, size);
    }
    const size_t words =
        receive_file ? fread(buffer, sizeof(uint32_t), size / sizeof(uint32_t), receive_file) : 0;
    if (words == 0) {
        errno = EIO;
        return -1;
    }
    return (ssize_t)(words * sizeof(uint32_t));
}

int close(int fd)
{
    if (fd == fake_fd && fd >= 0)
        fake_fd = -1;
    int (*real_close)(int);
    LOAD_NEXT(real_close, "close");
    return real_close(fd);
}
