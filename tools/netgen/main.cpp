// kelno_netgen: writes the judge engine's two networks into a folder, under their default file
// names. Without a model the whole evaluation lies in the piece-square PSQT weights of the
// material model (material_model.h) and every other parameter is zero. With a compact trained
// model (model_file.h) each network that the model has a section for is expanded from it.
//
// Usage: kelno_netgen [--model FILE] <output folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/netgen/model_file.h"
#include "tools/netgen/network_expansion.h"

int main(int argc, char** argv) {
    std::string model_path;
    int at = 1;
    if (argc == 4 && std::string(argv[1]) == "--model") {
        model_path = argv[2];
        at = 3;
    } else if (argc != 2) {
        std::fprintf(stderr, "usage: kelno_netgen [--model FILE] <output folder>\n");
        return 2;
    }
    using namespace Kelno::NetGen;
    CompactModel model;
    std::string error;
    if (!model_path.empty() && !read_model(model_path, &model, &error)) {
        std::fprintf(stderr, "kelno_netgen: %s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path folder = argv[at];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "kelno_netgen: cannot create folder %s: %s\n", argv[at], ec.message().c_str());
        return 1;
    }
    for (const Shape* shape : {&kBig, &kSmall}) {
        const ModelSection* section = model.section(shape->width);
        if (!write_network_file(folder, *shape, section, model.description, &error)) {
            std::fprintf(stderr, "kelno_netgen: %s\n", error.c_str());
            return 1;
        }
        if (section != nullptr && section->has_threats()) {
            const ThreatExpansion e = threat_expansion(*section);
            if (e.clipped > 0)
                std::fprintf(stderr, "kelno_netgen: %s network: %llu of %llu threat weights clipped to 8 bits\n",
                             shape->network_name, static_cast<unsigned long long>(e.clipped),
                             static_cast<unsigned long long>(e.weights));
        }
    }
    return 0;
}
