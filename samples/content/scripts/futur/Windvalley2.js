// Windvalley2 (Windvalley once the wing was given), futur period: the valley where the craft lands after the shoot-em-up; its pad at the
// east end takes off into the shooter again.

function init() {
	setFlag("valleySeen");
}
