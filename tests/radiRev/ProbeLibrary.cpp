// A library of the installation as the tests look it up by its host name.

extern "C" __attribute__((visibility("default"))) int ProbeAnswer()
{
    return 42;
}
