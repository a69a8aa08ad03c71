/* floor_lookup NAME SERVER: the least a lookup can cost, to time querka-cli
 * against. A static C program that makes the same two exchanges as querka-cli
 * (the A query, then the MX query, over one UDP socket to SERVER:53, each with
 * a random ID and a wait of at most 20 seconds for its reply) and prints one
 * line per reply: the query type, the response code and the answer count.
 * It reads no record. Exit status 0 when both replies came. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

static int exchange(int fd, const struct sockaddr_in *server, const char *name, int type) {
    unsigned char query[512], reply[512];
    size_t length = 12;
    unsigned short id = 0;
    if (getrandom(&id, sizeof id, 0) != (ssize_t)sizeof id) return -1;
    memset(query, 0, sizeof query);
    query[0] = (unsigned char)(id >> 8);
    query[1] = (unsigned char)id;
    query[2] = 0x01; /* RD */
    query[5] = 1;    /* QDCOUNT */
    for (const char *label = name; *label != '\0';) {
        const char *dot = strchr(label, '.');
        size_t n = dot ? (size_t)(dot - label) : strlen(label);
        if (n == 0 || n > 63 || length + n + 6 > sizeof query) return -1;
        query[length++] = (unsigned char)n;
        memcpy(query + length, label, n);
        length += n;
        label += n + (dot ? 1 : 0);
    }
    query[length++] = 0;
    query[length++] = 0;
    query[length++] = (unsigned char)type;
    query[length++] = 0;
    query[length++] = 1; /* IN */
    if (sendto(fd, query, length, 0, (const struct sockaddr *)server, sizeof *server) < 0) return -1;
    struct pollfd wait = {fd, POLLIN, 0};
    for (;;) {
        if (poll(&wait, 1, 20000) <= 0) return -1;
        ssize_t got = recv(fd, reply, sizeof reply, 0);
        if (got < 12) return -1;
        if (reply[0] == query[0] && reply[1] == query[1] && (reply[2] & 0x80) != 0) {
            printf("type %d: rcode %d, %d answers\n", type, reply[3] & 0x0F, reply[6] << 8 | reply[7]);
            return 0;
        }
    }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fputs("usage: floor_lookup NAME SERVER\n", stderr);
        return 2;
    }
    struct sockaddr_in server;
    memset(&server, 0, sizeof server);
    server.sin_family = AF_INET;
    server.sin_port = htons(53);
    if (inet_pton(AF_INET, argv[2], &server.sin_addr) != 1) return 2;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 3;
    int status = exchange(fd, &server, argv[1], 1) == 0 && exchange(fd, &server, argv[1], 15) == 0 ? 0 : 3;
    close(fd);
    return status;
}
