// Process load and unload of libVantrix.so (filled in with the library frame).
