// Run-time support shared by the library layers.
