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

// The graves open one after the other as the hero walks among them.
function on_graves() {
	if( hasFlag("gravesOpen") )
		return;
	setFlag("gravesOpen");
	grave1.special("wakeup");
	wait(0.8);
	grave2.special("wakeup");
	wait(0.8);
	grave3.special("wakeup");
	wait(0.8);
	grave4.special("wakeup");
}

function act_ghost() {
	if( ask("Do you seek the demons' camp?") )
		this.talk("North, past the last trees. Few come back.");
	else
		this.talk("Then why are you here?");
}
