// The uninstaller window comes here.
namespace {}
