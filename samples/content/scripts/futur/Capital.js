// Capital, futur period: the square under the rampart.

function init() {
	if( !hasFlag("futurSeen") ) {
		setFlag("futurSeen");
		announce("The capital, many years later.");
	}
}
