// The plug-in library's own translation unit: the library is the module's sources and the
// SDK entry (c4d_main), linked whole.
