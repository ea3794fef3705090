/* Links libmosquitto and the OpenSSL it was built with, and runs what a Windows client needs
 * of them without a broker: the TLS context made by OpenSSL (with its random generator seeded
 * by Windows) handed to the library, the TLS options, and the network thread started and
 * stopped. scripts/build-windows-deps.sh builds it against a new prefix before keeping it.
 * Prints "mosquitto <version> with OpenSSL <version>: TLS and thread set up" and exits 0
 * when all works. */
#include <mosquitto.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <stdio.h>

static int failed(const char *step, int result)
{
    fprintf(stderr, "%s: %s\n", step, mosquitto_strerror(result));
    return 1;
}

static int check(struct mosquitto *client)
{
    unsigned char random_bytes[16];
    SSL_CTX *context;
    int result;

    if (RAND_bytes(random_bytes, sizeof random_bytes) != 1) {
        fprintf(stderr, "OpenSSL has no random bytes\n");
        return 1;
    }
    context = SSL_CTX_new(TLS_client_method());
    if (context == NULL) {
        fprintf(stderr, "SSL_CTX_new failed\n");
        return 1;
    }
    result = mosquitto_void_option(client, MOSQ_OPT_SSL_CTX, context);
    SSL_CTX_free(context); /* the client holds its own reference */
    if (result != MOSQ_ERR_SUCCESS) {
        return failed("MOSQ_OPT_SSL_CTX", result);
    }
    /* A library built without TLS answers MOSQ_ERR_NOT_SUPPORTED here, one without threads
     * at the loop's start. */
    result = mosquitto_tls_set(client, NULL, ".", NULL, NULL, NULL);
    if (result != MOSQ_ERR_SUCCESS) {
        return failed("mosquitto_tls_set", result);
    }
    result = mosquitto_loop_start(client);
    if (result != MOSQ_ERR_SUCCESS) {
        return failed("mosquitto_loop_start", result);
    }
    /* A clean end, as a client's: disconnected (there is no connection to close), the
     * thread leaves its loop, and the stop waits for it. */
    mosquitto_disconnect(client);
    result = mosquitto_loop_stop(client, false);
    if (result != MOSQ_ERR_SUCCESS) {
        return failed("mosquitto_loop_stop", result);
    }
    return 0;
}

int main(void)
{
    int major = 0, minor = 0, revision = 0;
    struct mosquitto *client;
    int status;

    if (mosquitto_lib_init() != MOSQ_ERR_SUCCESS) {
        fprintf(stderr, "mosquitto_lib_init failed\n");
        return 1;
    }
    mosquitto_lib_version(&major, &minor, &revision);
    client = mosquitto_new("tqr350-deps-check", true, NULL);
    if (client == NULL) {
        fprintf(stderr, "mosquitto_new failed\n");
        status = 1;
    } else {
        status = check(client);
        mosquitto_destroy(client);
    }
    mosquitto_lib_cleanup();
    if (status == 0) {
        printf("mosquitto %d.%d.%d with %s: TLS and thread set up\n", major, minor, revision,
               OpenSSL_version(OPENSSL_VERSION));
    }
    return status;
}
