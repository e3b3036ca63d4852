// The Par Excellence's UCI main.
#pragma once

namespace brisel::parex {

int parex_main(int argc, char** argv);

}  // namespace brisel::parex
