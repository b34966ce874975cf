// The lightworks, futur period. The pod records the hero and keeps the walk as a ghost; keeping
// it starts the light-walk puzzle, which the ghost and the hero walk together (no one walker can
// tread all its plates). The solved puzzle lights the second pillar and bursts the rock and the
// magic chest; the piston pressed to the bottom makes the portal appear.

// The pod on, recording; the plate beside it lights up.
function startRecord() {
	pod.active = true;
	pod.special("record");
	sign.special("light", {l: 2, s: 5});
}

// A moment of the recording that the ghost will tell as it passes.
function markGhost() {
	pod.special("recordEvent", ghostPassed);
}

function ghostPassed() {
	setFlag("ghostPassed");
}

// The recording kept as the pod's one ghost, every ghost walking again from its start, and the
// puzzle lit.
function saveGhost() {
	pod.special("saveRecord", 1);
	puzzle.active = true;
}

// Called when a walker treads a dark plate, the centre or off the grid, and (while it stays on)
// when every plate is dark.
function act_puzzle() {
	if( !puzzle.active ) {
		setFlag("puzzleFailed");
		return;
	}
	puzzle.active = false;
	setFlag("puzzleSolved");
	pilar.active = true;
	async(rock.special("explode"), magiChest.special("explode"));
	setFlag("rocksBurst");
}

function act_pilar() {
	if( pilar.active )
		setFlag("pilarLit");
}

// Told at the bottom and at the top again.
function act_piston() {
	if( piston.active ) {
		setFlag("pistonDown");
		portal.special("appear");
	} else
		setFlag("pistonUp");
}
