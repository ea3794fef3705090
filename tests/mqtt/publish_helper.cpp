// A publishing program for the last-will test: connects to the URL given, publishes one
// reading and then waits to be killed.
#include <unistd.h>

#include <iostream>
#include <string>

#include "mqtt/reading_publisher.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tqr350_publish_helper URL\n";
        return 2;
    }
    ReadingPublisher publisher;
    PublishOptions options;
    options.url = argv[1];
    std::string problem;
    if (!startPublishing(publisher, options, problem)) {
        std::cout << "Error: " << problem << std::endl;
        return 2;
    }
    publisher.publish({150, 225, -50, 1000});
    for (;;) pause();
}
