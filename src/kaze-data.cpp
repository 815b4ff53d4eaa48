/*
 * Hands the command line and standard streams to RunLabData, whose result becomes the exit status.
 */
#include <iostream>

#include "labdata/LabDataCommand.h"

int main(int argc, char** argv) { return kaze::labdata::RunLabData(argc, argv, std::cout, std::cerr); }
