/* bench_minimal_client HOST PORT < PATHS: the anchor of the --print benchmark. For each request
 * path on standard input, one line each, it opens a new connection, sends one GET and reads
 * until the server closes: what a minimal C client of the quote site does, and no more. Prints
 * the pages fetched and the bytes received. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bench_minimal_client HOST PORT < PATHS\n");
        return 2;
    }
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(argv[2]));
    if (inet_pton(AF_INET, argv[1], &address.sin_addr) != 1) {
        fprintf(stderr, "bench_minimal_client: %s is no IPv4 address\n", argv[1]);
        return 2;
    }
    char path[2048];
    char request[4096];
    static char buffer[65536];
    long pages = 0;
    long long bytes = 0;
    while (fgets(path, sizeof path, stdin) != NULL) {
        path[strcspn(path, "\r\n")] = '\0';
        if (path[0] == '\0') {
            continue;
        }
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
            perror("bench_minimal_client: connect");
            return 1;
        }
        const int length = snprintf(request, sizeof request,
                                    "GET %s HTTP/1.1\r\nHost: %s:%s\r\nConnection: close\r\n\r\n",
                                    path, argv[1], argv[2]);
        if (write(fd, request, (size_t)length) != length) {
            perror("bench_minimal_client: write");
            return 1;
        }
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            bytes += n;
        }
        close(fd);
        ++pages;
    }
    printf("pages %ld\nbytes %lld\n", pages, bytes);
    return 0;
}
