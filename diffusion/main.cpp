// diffusion-preview: a development stand-in for a diffusion server. It
// speaks the web UI's sdapi/v1 API and paints procedural pictures; it is not
// a model. Production points the back end at a real server instead.

#include "CommandLine.h"
#include "DiffusionService.h"
#include "mureva/common/HostPort.h"
#include "mureva/common/HttpServer.h"
#include "mureva/common/Log.h"

#include <iostream>

using namespace mureva;

int main(int argc, char** argv) {
    diffusion::CommandLine options;
    diffusion::ServiceOptions serviceOptions;
    try {
        options = diffusion::parseCommandLine({argv + 1, argv + argc});
        if (options.modelsFile)
            serviceOptions.models = diffusion::loadModelFile(*options.modelsFile);
    } catch (const std::exception& error) {
        std::cerr << "diffusion-preview: " << error.what() << "\n" << diffusion::usageText;
        return 2;
    }
    serviceOptions.stepTime = options.stepTime;

    common::Router router;
    common::ServerOptions serverOptions;
    serverOptions.address = options.address;
    serverOptions.port = options.port;
    if (options.maxConnections)
        serverOptions.maxConnections = *options.maxConnections;
    serverOptions.logCategory = "diffusion.http";
    common::HttpServer server(serverOptions, router);
    // Declared after the server so that it is stopped (and its replies sent)
    // before the server goes away.
    diffusion::DiffusionService service(std::move(serviceOptions));
    service.addRoutes(router);
    try {
        server.start();
    } catch (const std::exception& error) {
        std::cerr << "diffusion-preview: cannot listen on "
                  << mureva::common::bracketedHost(options.address) << ":" << options.port << ": "
                  << error.what() << "\n";
        return 1;
    }
    std::cout << "diffusion-preview listening on " << mureva::common::bracketedHost(options.address)
              << ":" << server.port() << std::endl;
    server.runUntilSignalled();
    service.stop();
    return 0;
}
