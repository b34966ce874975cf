// GhostForest, past period: the whispering wood, its graveyard and its ghost.

function on_whisper() {
	if( hasFlag("heardWhisper") )
		return;
	ghost.talk("Turn back... turn back...");
	hero.talk("Did that tree just speak?");
	setFlag("heardWhisper");
	// Once heard, the wood's ghost can be laid to rest.
	phantom.special("canKill", true);
}

// The graves open one after the other as the hero walks up among them, each once.
function openGrave(g, name) {
	if( hasFlag(name) )
		return;
	setFlag(name);
	g.special("wakeup");
}

function on_grave1() {
	openGrave(grave1, "grave1");
}

function on_grave2() {
	openGrave(grave2, "grave2");
}

function on_grave3() {
	openGrave(grave3, "grave3");
}

function on_grave4() {
	openGrave(grave4, "grave4");
}

function act_ghost() {
	if( this.ask("Do you seek the demons' camp?") )
		this.talk("North, past the last trees. Few come back.");
	else
		this.talk("Then why are you here?");
}
