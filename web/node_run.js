// Runs the converter's command line with the words after the script's name.
Module({ arguments: process.argv.slice(2) });
