#include "catalogue_file.h"
#include "cli_program.h"

#include <vector>

// vexila-cli over the model catalogue in the JSON file named by the first argument; the other
// arguments are the command line as vexila-cli takes it.
int main(int argc, char **argv) {
  if (argc < 2) return 2;
  const vexila::ModelCatalogue catalogue = pipeline_fixture::readCatalogueFile(QString::fromLocal8Bit(argv[1]));
  std::vector<char *> arguments{argv[0]};
  arguments.insert(arguments.end(), argv + 2, argv + argc);
  arguments.push_back(nullptr);
  int count = argc - 1;
  return vexila::runCliProgram(count, arguments.data(), catalogue);
}
