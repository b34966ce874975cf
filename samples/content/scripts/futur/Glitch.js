// The glitch: the cannon shot lands here; the hero gets back control.
function init() {
	global.lock = false;
	setFlag("glitch_landed");
}
