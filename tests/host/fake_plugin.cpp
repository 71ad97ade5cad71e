// Stand-ins for broken plug-ins: with FAKE_PLUGIN_HAS_INIT the library exports init but no
// process, without it neither entry point.
#ifdef FAKE_PLUGIN_HAS_INIT
extern "C" __attribute__((visibility("default"))) void init(int, int) {}
#endif

extern "C" __attribute__((visibility("default"))) int pemko_fake_plugin() { return 0; }
